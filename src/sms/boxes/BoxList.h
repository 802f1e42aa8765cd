#pragma once
// The saved SMS boxes as the box pages list them: the boxes of one kind (unsent '0' or sent
// '1') in the order they were written, each with its recipient count, optionally limited to
// today and to a search (a date range and a text in the message). The counts come from one
// grouped query with the boxes, so a long list costs one statement, not one per box. Every
// value is bound; the search text is matched literally (LIKE wildcards in it are escaped).
#include "foundation/SqlLike.h"
#include "platform/OleDateTime.h"
#include "public/ado/AdoVariant.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class CAdoConnection;

namespace sms::boxes {

// The extra condition of one reload, as the search dialog gives it.
struct BoxSearch {
    bool useDates = false;   // CreateTime from `from` 00:00:00 to `to` 23:59:59
    QDate from, to;
    QString text;            // part of the message; empty: any
};

struct BoxRow {
    int32_t boxId = 0;
    COleDateTime created;
    COleDateTime timer;      // null when the box has no schedule
    QString msg;
    int32_t recipients = 0;
};

struct BoxQuery {
    int boxType = 0;                  // 0 unsent, 1 sent
    std::optional<QDate> since;       // today-only view: CreateTime from this day on
    std::optional<BoxSearch> search;
};

// The text with '\', '%' and '_' led by '\' (for "LIKE ? ESCAPE '\'").
using foundation::EscapeLike;

// Appends the today and search conditions of `query` (on the box table aliased "b", the
// search text matched in `textColumn`) to `sql`, their values to `params`.
void AppendBoxConditions(const BoxQuery& query, const QString& textColumn, QString& sql, AdoParams& params);

// Calls `row` for every box the query selects, oldest first (boxes written at the same time in
// the order they were stored). False when the statement failed (no row was given then).
bool ReadBoxes(CAdoConnection& db, const BoxQuery& query, const std::function<void(const BoxRow&)>& row);

// Deletes a box and its recipients in one transaction; false (nothing deleted) when a
// statement or the commit failed.
bool DeleteBox(CAdoConnection& db, int32_t boxId);

}  // namespace sms::boxes
