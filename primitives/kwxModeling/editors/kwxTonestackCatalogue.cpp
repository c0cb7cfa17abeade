/*
 * Lists the tone-stack models in display order and translates a stored id into its row by a linear
 * search.
 */
#include "kwxTonestackCatalogue.h"

// A missing row would still compile and be zero-filled, giving a second id 0 with a null name, so
// the row count must follow the list.
const TONESTACK_ID_NAME tonestackCatalogue[kTonestackCatalogueRows] = {
    {9, "No tonestack"},
    {0, "British"},
    {1, "Vintage guitar"},
    {7, "Vintage bass"},
    {8, "Chime"},
    {5, "Flathill \"Amber\""},
    {6, "Flathill \"Crimson\""},
    {4, "Blues combo '62"},
    {2, "Sher'ff"},
    {3, "Driver"},
    {10, "Lead stack 900"},
    {11, "Tarvex Obsidian"},
    {12, "Tarvex Heirloom"},
    {13, "Tarvex Obsidian+ (Lead)"},
    {14, "Tarvex Obsidian+ (Rythm)"},
    {15, "Tarvex Vexa (Ultra)"},
    {16, "Tarvex Vexa (Crunch)"},
    {17, "Tarvex Vexa (Clean)"},
    {18, "Tarvex Glowcrest (Clean)"},
    {19, "Tarvex Glowcrest (Lead)"},
    {20, "Tarvex Zephron (Crunch & Lead)"},
    {22, "Tarvex Zephron (Clean)"},
};

int getTonestackNumber()
{
    return kTonestackCatalogueRows;
}

// Id 7 gives row 3 and id 21 gives -1, so test the result before indexing.
int tonestackRowOfId(int id)
{
    for (int i = 0; i < kTonestackCatalogueRows; ++i)
        if (tonestackCatalogue[i].id == id)
            return i;
    return -1;
}
