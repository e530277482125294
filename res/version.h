#pragma once

// The product's version, shown by the About box and carried by the version resource.
#define EOLWISE_VERSION_TEXT "1.03.0"
#define EOLWISE_VERSION_NUMBERS 1, 3, 0, 0
