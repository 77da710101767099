// The seams between the run and its surroundings: the front end (dialog or console), the
// correction model, and the DM file corrector. The run reaches all of them through these
// interfaces so that the same run serves the dialog, the batch front end and the tests.
#pragma once

#include <memory>
#include <string>

#include "run/job_settings.h"
#include "run/file_corrector.h"  // for the headers that still reach the corrector through here
#include "run/progress.h"

// What the run needs of its front end.
class RunHost {
 public:
  virtual ~RunHost() = default;
  // The dialog's data exchange: fills `settings` from the fields and writes the settings file.
  // On failure the front end has shown its own message; returns false.
  virtual bool readFields(JobSettings& settings) = 0;
  // A modal message box with an OK button and the exclamation icon (a refusal before a run).
  virtual void showMessage(const std::wstring& text) = 0;
  // A modal Yes/No question with the question icon; true on Yes.
  virtual bool askYesNo(const std::wstring& text) = 0;
  // The wait cursor, shown from begin to end (nested calls allowed).
  virtual void beginWaitCursor() = 0;
  virtual void endWaitCursor() = 0;
  // The progress object of a run (the dialog's, on progress bar 9001).
  virtual std::unique_ptr<Progress> createProgress() = 0;
  // Opens the run log file with the desktop's viewer.
  virtual void openRunLog(const std::wstring& path) = 0;
  // Asked once the checks have passed and before anything is written, when `existingCount` (> 0)
  // files of the output folder carry names that the run would write: true to go on and replace
  // them, false to end without a run. The dialog asks the user; the batch front end goes on
  // (scripts rely on outputs being replaced).
  virtual bool confirmOverwrite(int existingCount) = 0;
};

// What the run needs of the correction model.
class RunModel {
 public:
  virtual ~RunModel() = default;
  // True when more than 1000 grid records are loaded.
  virtual bool isLoaded() const = 0;
};
