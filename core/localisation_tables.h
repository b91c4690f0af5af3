/*
 * Declares two constant text tables, eight texts or one per key, with separate row counts because
 * the arrays are declared without a size.
 */
#pragma once

// The compiled-in translation tables (see localisation_tables.cpp).

constexpr int kMainColumnCount = 8;

struct MainRow {
    const char *key;
    const char *texts[kMainColumnCount];
};

struct ExtraRow {
    const char *key;
    const char *text;
};

extern const char *const kMainColumns[kMainColumnCount];
extern const MainRow kMainRows[];
extern const int kMainRowCount;
extern const ExtraRow kExtraRows[];
extern const int kExtraRowCount;
