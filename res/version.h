#pragma once

// The product's version, shown by the About box, and every text of the version resource, which
// is built from this header alone.
#define EOLWISE_VERSION_TEXT "1.03.0"
#define EOLWISE_VERSION_NUMBERS 1, 3, 0, 0

#define EOLWISE_VERSION_COMMENTS "Add-in for Visual Studio 6"
#define EOLWISE_VERSION_COMPANY ""
#define EOLWISE_VERSION_DESCRIPTION "Eolwise Add-in for Visual Studio 6"
#define EOLWISE_VERSION_INTERNAL_NAME "Eolwise"
#define EOLWISE_VERSION_COPYRIGHT "Copyright (C) 2026 the Eolwise authors"
#define EOLWISE_VERSION_TRADEMARKS "All trademarks belong to their owners"
#define EOLWISE_VERSION_FILE_NAME "Eolwise.DLL"
#define EOLWISE_VERSION_PRIVATE_BUILD ""
#define EOLWISE_VERSION_PRODUCT_NAME "Eolwise Add-in for Visual Studio 6"
#define EOLWISE_VERSION_SPECIAL_BUILD ""
