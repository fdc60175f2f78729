#pragma once
// The settings record as text: every field as NAME=VALUE in the record's
// own names, read back with the same checks the settings dialog and the
// record check make. Numbers are plain decimals, booleans and check states
// 1/0 (true/false, on/off; a check state also 2 for grey), colours
// #RRGGBB, texts as they stand.
#include <string>
#include <string_view>

#include "core/status.h"
#include "settings/record.h"

namespace vornel {

// One field's value in the form SetFieldText takes.
std::string FieldText(const FieldRef& field);
// Every field of the record, one NAME=VALUE line each, in the record's order.
std::string SettingsText(const SettingsRecord& rec);

// Stores `text` into the field `name`, in the field's own convention (a
// boolean's true is -1, a check state's 1). A value the dialog would not
// store (a range outside 100 to 20000 km, a step below 1, ...) is refused
// with the reason, and the record left as it was.
Status SetFieldText(SettingsRecord& rec, std::string_view name, std::string_view text);
// "NAME=VALUE", as SettingsText writes it; the reason of a refusal begins
// with the line.
Status SetFieldLine(SettingsRecord& rec, std::string_view line);

// The home position from "LAT,LON" (decimal degrees, south and west
// negative) or a locator (6 characters, or 4 for the square's centre).
// Degrees and locator are stored as the settings dialog derives them: the
// degrees to four decimals, the locator of those degrees.
Status SetHomeText(SettingsRecord& rec, std::string_view text);

}  // namespace vornel
