// What the run hands to a DM file corrector and gets back: the file to correct (FileTask), how it
// ended (FileResult, in file_outcome.h with the rest of the file's outcome), and the corrector
// itself (FileCorrector) with the factory that makes one per worker.
#pragma once

#include <memory>
#include <string>

#include "common/file_log.h"
#include "run/file_outcome.h"
#include "run/progress.h"

// One DM file of a run, as a worker hands it to its corrector.
struct FileTask {
  std::wstring inputPath;
  std::wstring outputPath;  // in the output folder, under the input file's name
  int fallbackZone = 0;     // the zone the file starts from (no range check); its sheet number
                            // may give another
};

// The DM file corrector as the run sees it. A run has one per worker; each is called from its
// worker's thread only, one file after the other, while the others correct other files.
class FileCorrector {
 public:
  virtual ~FileCorrector() = default;
  // Corrects one file. Everything it has to say goes to `log`; it reports its position in the
  // input through `progress` and stops when that answers non-zero. `outcome` arrives with the
  // paths and the started flag set; the corrector fills in the reason, zone, unit, counts,
  // corners and shifts (file_outcome.h), and the run records the result in it. A Corrected file
  // leaves its complete copy under a temporary name in the output folder, named in
  // `finishedCopy`, for the run to put on the disk and under the output name in file order;
  // every other result leaves no file behind. (A corrector that writes nothing, in a dry run
  // say, leaves `finishedCopy` empty.) It may throw (an allocation failure, say): it deletes the
  // temporary file it was writing, the run fails the file with "<output path> 書き込み失敗"
  // after the lines already logged, deletes a copy already named in `finishedCopy`, and goes on.
  virtual FileResult correctDmFile(const FileTask& task, FileLog& log, Progress& progress,
                                   FileOutcome& outcome, std::wstring& finishedCopy) = 0;
};

// Makes the correctors of a run's workers, on the run's thread, before the workers start.
class FileCorrectorFactory {
 public:
  virtual ~FileCorrectorFactory() = default;
  virtual std::unique_ptr<FileCorrector> createCorrector() = 0;
};

// The integer form of a result: 1 corrected, 0 refused or failed, -1 cancelled.
inline int resultCode(FileResult r) {
  switch (r) {
    case FileResult::Corrected: return 1;
    case FileResult::Cancelled: return -1;
    default: return 0;
  }
}
