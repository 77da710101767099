// What a file or folder dropped on the main dialog does, by the field it lands on: a folder fills
// the input or output folder box, a parameter file (.par) dropped on the parameter box is loaded
// as the chooser loads it. Anything else is ignored.
#pragma once

#include <string>

enum class DropAction { Ignore, FillInputFolder, FillOutputFolder, LoadParameters };

// The action for one item `path` (a folder when `isFolder`) dropped on the control `controlId`.
DropAction dropActionFor(int controlId, const std::wstring& path, bool isFolder);
