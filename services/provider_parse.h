#pragma once

#include "core/json.h"
#include "core/models.h"
#include "core/stream_item_list.h"

#include <QList>
#include <QString>

// Provider catalogue replies into the app's models. Parsing never fails:
// entries that are not objects are skipped and missing keys take defaults.
// Catalogues of 200,000+ items go through here, so each entry is read in one
// pass over its members straight into a compact list (no QString per field).

// Every object entry of `list` becomes one item of `type` (items without an
// id are dropped, order kept). Anything but a list gives no items.
StreamItemList parseStreamItems(JsonView list, const QString &type = QStringLiteral("live"));
// The same with at most `threads` workers for long lists (0: one per core;
// 1: the calling thread alone). The benchmark compares the two.
StreamItemList parseStreamItemsWithThreads(JsonView list, const QString &type, int threads);
// The same from the text of a reply, read with `parser` (and its helpers for
// a long list, `threads` as above). Invalid JSON gives no items and sets
// `error`.
StreamItemList readStreamItems(const QByteArray &utf8, const QString &type, JsonParser &parser, int threads = 0,
                               QString *error = nullptr);
// Whether a long list reads as JSON, told from its runs read side by side
// with nothing built: far sooner than its items are. True when every run
// reads; false when this does not tell (a short text, one that does not cut
// into runs, a run that does not read on its own): only reading it whole,
// as readStreamItems does, decides then.
bool longListReadsAsJson(const QByteArray &utf8, JsonParser &parser, int threads = 0);
// Every object entry with an id becomes a category (order kept).
QList<Category> parseCategories(JsonView list);

// The rating text of a provider value: empty unless it is a number above 0;
// whole numbers without decimals, others to one decimal without a trailing ".0".
QString providerRatingText(JsonView value);
// The first four-figure 19xx or 20xx anywhere in `text`; empty when none.
QString findYearAnywhere(std::u16string_view text);
// The first 19xx or 20xx that stands as a whole word in `text`; empty when none.
QString findYearWord(std::u16string_view text);
