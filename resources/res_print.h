// Resource ids: Printing.
#pragma once
