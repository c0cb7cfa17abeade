#pragma once
// The tone-stack models a TONESTACK_SET can name, in the order they are offered
// to the user. A record stores the id, never the row: ids do not follow row
// order (row 0 is id 9, "No tonestack") and id 21 does not exist.

struct TONESTACK_ID_NAME
{
    int id;           // the model word of TONESTACK_SET (byte 16)
    const char* name; // display name (UTF-8, untranslated)
};

constexpr int kTonestackCatalogueRows = 22;
extern const TONESTACK_ID_NAME tonestackCatalogue[kTonestackCatalogueRows];

// The number of rows, 22.
int getTonestackNumber();
// The row carrying id, or -1 when no row does.
int tonestackRowOfId(int id);
