// Resource ids: Page organisation and page design.
#pragma once
