#include "app/print_flow.h"

namespace vornel {

PrintStep PrintFlow::EndJob(bool fromPageOpen) {
  PrintStep step;
  step.endJob = true;
  step.printToo = 0;
  if (fromPageOpen) {
    // The eject state took commands away and renamed this one.
    step.printCaption = kPrintCaption;
    step.commands = CmdEvent::PageEjected;
  }
  state_ = PrintState::Idle;
  return step;
}

PrintStep PrintFlow::OnPrintCommand() {
  PrintStep step;
  if (state_ == PrintState::Idle) {
    state_ = PrintState::AskingRedraw;
    step.ask = PrintQuestion::Redraw;
  } else if (state_ == PrintState::PageOpen) {
    step = EndJob(true);
  }
  return step;
}

PrintStep PrintFlow::OnRedrawAnswer(bool ok) {
  PrintStep step;
  if (state_ != PrintState::AskingRedraw) return step;
  if (!ok) {
    state_ = PrintState::Idle;
    return step;
  }
  state_ = PrintState::Printing;
  step.startRun = true;
  step.printToo = 1;
  return step;
}

PrintStep PrintFlow::OnRunCompletion() {
  PrintStep step;
  if (state_ != PrintState::Printing) return step;  // a run of "&Start"
  state_ = PrintState::AskingEject;
  step.drawTitleBlock = true;
  step.ask = PrintQuestion::Eject;
  return step;
}

PrintStep PrintFlow::OnEjectAnswer(bool addMore) {
  PrintStep step;
  if (state_ != PrintState::AskingEject) return step;
  if (!addMore) return EndJob(false);
  state_ = PrintState::PageOpen;
  step.printCaption = kEjectCaption;
  step.commands = CmdEvent::PageKeptOpen;
  return step;
}

PrintStep PrintFlow::OnFailure() {
  switch (state_) {
    case PrintState::Idle:
      return {};
    case PrintState::AskingRedraw:
      state_ = PrintState::Idle;
      return {};
    case PrintState::PageOpen:
      return EndJob(true);
    default:
      return EndJob(false);
  }
}

}  // namespace vornel
