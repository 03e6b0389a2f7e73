// The stored records as the module names them: the host's character
// (PLAYER.DAT) and the module's game-day files (GB2TIME.DAT, BERY2.DAT),
// whose layouts live in formats/.
#pragma once

#include "formats/daily_record.h"
#include "formats/player_record.h"

namespace module {

using formats::PlayerRecord;
using formats::PLAYER_RECORD_SIZE;
using formats::decode_player;
using formats::encode_player;

using formats::TimeRecord;
using formats::DailyRecord;
using formats::TIME_RECORD_SIZE;
using formats::DAILY_RECORD_SIZE;
using formats::decode_time;
using formats::encode_time;
using formats::decode_daily;
using formats::encode_daily;

}  // namespace module
