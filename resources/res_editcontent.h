// Resource ids: Page content editing.
#pragma once
