#pragma once
// The course of "&Print" as plain logic: the redraw question, the print run,
// the title block and eject question at the run's end, and the eject state
// in which the page stays open for overlays until "&Eject" ends the job.
// The window feeds it the user's choices and carries out the returned steps.
#include <optional>
#include <string>

#include "app/commands.h"

namespace vornel {

inline constexpr const char* kPrintRedrawQuestion = "Print redraws the map !\nContinue ?";
inline constexpr const char* kEjectQuestion = "Add point, prefix, text\nor line data before paper eject?";
inline constexpr const char* kPrintCaption = "&Print";
inline constexpr const char* kEjectCaption = "&Eject";

enum class PrintState {
  Idle,         // not printing, PrintToo 0
  AskingRedraw, // the OK/Cancel question is up
  Printing,     // the print run draws on screen and page, PrintToo 1
  AskingEject,  // title block written, the Yes/No question is up
  PageOpen,     // the eject state: overlays go to the page too
};

enum class PrintQuestion { None, Redraw, Eject };

// What the window does for one transition. An empty step means the event
// does not apply in the current state.
struct PrintStep {
  PrintQuestion ask = PrintQuestion::None;  // ask, then pass the answer back
  bool startRun = false;                    // open the page, PrintToo = 1, start the drawing run
  bool drawTitleBlock = false;              // DrawTitleBlock on the page
  bool endJob = false;                      // end the print job (ejects the page) under the busy pointer
  int printToo = -1;                        // new PrintToo, or -1 to leave it
  std::string printCaption;                 // new caption of the print command, or "" to leave it
  std::optional<CmdEvent> commands;         // the command switching to apply

  bool Empty() const {
    return ask == PrintQuestion::None && !startRun && !drawTitleBlock && !endJob && printToo < 0 &&
           printCaption.empty() && !commands;
  }
};

class PrintFlow {
 public:
  PrintState State() const { return state_; }
  // 1 from the accepted redraw question until the job ends.
  int PrintToo() const { return state_ == PrintState::Printing || state_ == PrintState::AskingEject ||
                                        state_ == PrintState::PageOpen
                                    ? 1
                                    : 0; }

  // The print command: "&Print" asks the redraw question; "&Eject" (the
  // eject state) ends the job and gives back "&Print" and the commands
  // the eject state took away.
  PrintStep OnPrintCommand();
  // The redraw question's answer: OK starts the print run, Cancel nothing.
  PrintStep OnRedrawAnswer(bool ok);
  // The print run has reached its print hook (also after a stop).
  PrintStep OnRunCompletion();
  // The eject question's answer: Yes keeps the page open (eject state),
  // No ends the job.
  PrintStep OnEjectAnswer(bool addMore);
  // The printer could not be opened or failed: the job ends, whatever state.
  PrintStep OnFailure();

 private:
  PrintStep EndJob(bool fromPageOpen);
  PrintState state_ = PrintState::Idle;
};

}  // namespace vornel
