#pragma once
// The product's module types and the module chooser's categories, in the
// order the engine offers them; a type's position is its stock index.
//
// A type whose code is linked names its register function in the table; the
// others stand in the stock as unavailable entries (identifier and category
// kept, no factories), so stock indices never change as types arrive.
#include "II_miscNativeAccess.h"

// Appends exactly one entry (identifier, category, both factories, available).
using KvnModuleRegisterFn = void (*)(kwxModuleCoreInfoList& stock);

struct KvnStockEntry
{
    const char* identifier;       // as programs and the chooser name the type
    int category;                 // chooser category number
    KvnModuleRegisterFn registrar; // null while the type's code is not linked
};

// The sixteen types, in stock order.
const KvnStockEntry* kvnStockTable();
int kvnStockTableLength();

// Appends the sixteen entries to the stock.
void kvnLoadModuleStock(kwxModuleCoreInfoList& stock);
// Appends the seven categories, in the chooser's order.
void kvnLoadCategories(kwxModuleCategoryList& categories);
