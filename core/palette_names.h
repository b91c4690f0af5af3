#pragma once

#include <QString>

// The stored form of a palette name (trimmed, lower-cased): one of "navy",
// "charcoal", "sapphire" and "emerald". Unknown names become "navy".
QString normalizeThemeName(const QString &name);

// The stored form of a home-layout name (trimmed, lower-cased): one of "hero",
// "bento", "strip" and "minimal". Unknown names become "minimal".
QString normalizeLayout(const QString &name);
