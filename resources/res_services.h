// Resource ids: Online services and document exchange.
#pragma once
