#include "app/commands.h"

#include <algorithm>

namespace vornel {

CmdChanges CommandTable::ChangesOf(CmdEvent e) {
  switch (e) {
    case CmdEvent::StartUp:
      return {{},
              {Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines, Cmd::ShowLog, Cmd::DxPos, Cmd::Save,
               Cmd::SavePng}};
    case CmdEvent::RunStarts:
      return {{Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines, Cmd::ShowLog, Cmd::Save, Cmd::SavePng},
              {Cmd::File, Cmd::Print, Cmd::Settings, Cmd::DxPos, Cmd::Map}};
    case CmdEvent::RunEnds:
      return {{Cmd::File, Cmd::Print, Cmd::Settings, Cmd::DxPos, Cmd::Map}, {}};
    case CmdEvent::BitmapLoaded:
      return {{Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines, Cmd::ShowLog, Cmd::DxPos, Cmd::Save,
               Cmd::SavePng},
              {}};
    case CmdEvent::SettingsSavedRangeChanged:
      // The overlays and the DX path would be drawn at the new range on a
      // map of the old one.
      return {{}, {Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines, Cmd::ShowLog, Cmd::DxPos}};
    case CmdEvent::PageKeptOpen:
      // The page is scaled for the map it prints: no new map under it. And
      // "&Eject" takes Alt+E, the access key of "S&ettings".
      return {{}, {Cmd::Start, Cmd::LoadBmp, Cmd::Settings}};
    case CmdEvent::PageEjected:
      return {{Cmd::Start, Cmd::LoadBmp, Cmd::Settings}, {}};
  }
  return {};
}

void CommandTable::Apply(CmdEvent e) {
  if (e == CmdEvent::PageKeptOpen) pageHeld_ = true;
  if (e == CmdEvent::PageEjected) pageHeld_ = false;
  const CmdChanges held = ChangesOf(CmdEvent::PageKeptOpen);
  const CmdChanges c = ChangesOf(e);
  for (Cmd x : c.on)
    if (!pageHeld_ || std::find(held.off.begin(), held.off.end(), x) == held.off.end()) Set(x, true);
  for (Cmd x : c.off) Set(x, false);
}

}  // namespace vornel
