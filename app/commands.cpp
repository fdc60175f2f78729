#include "app/commands.h"

namespace vornel {

CmdChanges CommandTable::ChangesOf(CmdEvent e) {
  switch (e) {
    case CmdEvent::StartUp:
      return {{}, {Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines, Cmd::DxPos, Cmd::Save, Cmd::SavePng}};
    case CmdEvent::RunStarts:
      return {{Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines, Cmd::Save, Cmd::SavePng},
              {Cmd::File, Cmd::Print, Cmd::Settings, Cmd::DxPos, Cmd::Map}};
    case CmdEvent::RunEnds:
      return {{Cmd::File, Cmd::Print, Cmd::Settings, Cmd::DxPos, Cmd::Map}, {}};
    case CmdEvent::BitmapLoaded:
      return {{Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines, Cmd::DxPos, Cmd::Save, Cmd::SavePng}, {}};
    case CmdEvent::SettingsSavedRangeChanged:
      // The overlays and the DX path would be drawn at the new range on a
      // map of the old one.
      return {{}, {Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines, Cmd::DxPos}};
    case CmdEvent::PageKeptOpen:
      return {{}, {Cmd::Start}};
  }
  return {};
}

void CommandTable::Apply(CmdEvent e) {
  CmdChanges c = ChangesOf(e);
  for (Cmd x : c.on) Set(x, true);
  for (Cmd x : c.off) Set(x, false);
}

}  // namespace vornel
