// Resource ids: Annotations, links and signatures.
#pragma once
