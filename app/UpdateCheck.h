// The update check the main frame runs at most once a week: asks the maker's update manifest
// whether a newer version exists (the updater, with its prompt and download dialogs).
#pragma once
#include "services/Updater.h"
