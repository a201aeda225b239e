#pragma once
// Files and paths. Paths use "/"; folders handed around end with "/".
#include <cstdint>
#include <string>

// Folder part of a path, keeping the trailing "/" ("" when there is none).
std::string ExtractFilePath(const std::string& path);
// Name part of a path (everything after the last "/").
std::string ExtractFileName(const std::string& path);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);

// True for an existing file that is not a folder.
bool FileExists(const std::string& path);
// True for an existing folder; symbolic links are followed.
bool DirectoryExists(const std::string& path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool ForceDirectories(const std::string& path);
// Deletes a file (not a folder); true on success.
bool DeleteFile(const std::string& path);
// Opens a regular file (or a link to one) for reading, close-on-exec, and gives its descriptor. A
// named pipe does not block the open and, like a folder or a device, is refused: -1 with errno EINVAL.
// Any other failure gives -1 with the errno of the open.
int OpenRegularFile(const std::string& path);
// Size in bytes, -1 when the file is missing.
int64_t FileSize(const std::string& path);
// Folder of the running executable, ending in "/".
std::string ProgramFolder();
