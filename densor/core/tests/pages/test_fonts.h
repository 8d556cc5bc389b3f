// The generated test fonts made visible as installed fonts: added to the process under Windows,
// the only folder of the system font source natively. Creates the graphics module when needed.
#pragma once

void InstallTestFonts();
