/*
 * Decides what a dropped item does from the control it lands on and whether it is a folder. Only a
 * folder on either folder box, or a .par file on the parameter box, gets an action.
 */
#include "ui/dropped_item.h"

#include "common/wide_text.h"
#include "ui/resource.h"

namespace {

// The chooser's filter "*.par": the name's last extension is ".par", in any case.
bool isParameterFileName(const std::wstring& path) {
  const std::size_t dot = path.find_last_of(L'.');
  const std::size_t separator = path.find_last_of(L"\\/");
  // A dot before the last separator belongs to a folder name, so C:\old.par\data is not taken as a
  // parameter file.
  if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator)) {
    return false;
  }
  return equalIgnoringAsciiCase(path.substr(dot), L".par");
}

}  // namespace

DropAction dropActionFor(int controlId, const std::wstring& path, bool isFolder) {
  if (path.empty()) return DropAction::Ignore;
  switch (controlId) {
    case IDC_INPUT_FOLDER: return isFolder ? DropAction::FillInputFolder : DropAction::Ignore;
    case IDC_OUTPUT_FOLDER: return isFolder ? DropAction::FillOutputFolder : DropAction::Ignore;
    case IDC_PARAMETER_TEXT:
      return !isFolder && isParameterFileName(path) ? DropAction::LoadParameters
                                                    : DropAction::Ignore;
    default: return DropAction::Ignore;
  }
}
