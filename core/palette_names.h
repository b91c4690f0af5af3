#pragma once

#include <QString>

// The stored form of a palette name (trimmed, lower-cased): one of "navy",
// "charcoal", "sapphire" and "emerald". Unknown names become "navy".
QString normalizeThemeName(const QString &name);

// The stored form of a home-layout name (trimmed, lower-cased): one of "hero",
// "bento", "strip" and "minimal". Empty and unknown names become "bento",
// the default of the setting.
QString normalizeLayout(const QString &name);
