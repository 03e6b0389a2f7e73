// The game day and the caller's daily search count: GB2TIME.DAT holds the
// date of the day, BERY2.DAT one record per caller of that day.
#pragma once

#include "module/door.h"

namespace module {

// Reads (or first creates) GB2TIME.DAT and starts a new day when the
// stored date lies before today in any of its fields.
void check_day(Door& d);
// Starts a new day: today's date in GB2TIME.DAT, BERY2.DAT holding only the
// in-memory daily record.
void daily_reset(Door& d);
// The day check, then the caller's record in BERY2.DAT, found by
// ident_name or appended with searches_per_day, and written at daily_index.
void find_daily_record(Door& d);

}  // namespace module
