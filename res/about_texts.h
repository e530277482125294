#pragma once

// Texts of the About box that the code uses too: the link targets are built from the addresses
// that the links show.

#define EOLWISE_WEB_ADDRESS "http://example.com"
#define EOLWISE_MAIL_ADDRESS "eolwise@example.com"
