#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Files and folders: the program folder, lookups by path and attributes, folder and text-file
// creation, sequential text output. Failures raise platform::Error.
namespace platform::files {

// The one path separator; paths are built with it and nothing else.
inline constexpr QLatin1StringView kSeparator("/");

// Folder that holds the program's executable.
QString programFolder();
// Lets tests run the program's logic as if installed in folder; nullopt restores the real one.
void overrideProgramFolder(std::optional<QString> folder);

// The per-user folder for settings: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config; "" when neither is known.
QString configHome();

// True when folder exists but this user may not create entries in it (no write permission, or a
// read-only file system). A folder that is missing is not refused: creating in it fails as
// usual.
bool writeRefused(const QString& folder);

// Attribute bits of lookup(). Ordinary files always match; the others widen the match.
// "Hidden" is a name starting with "."; "system" is anything but a regular file or a folder.
enum Attribute : int {
    Normal = 0,
    Hidden = 2,
    System = 4,
    Directory = 16,
};

// Name (last path component) of what path names when it matches attributes, else "".
QString lookup(const QString& path, int attributes = Normal);

// Bare names of the ordinary files (as lookup() with Normal: no folders, hidden or system
// entries) in the folder of pattern whose names match its last component, where "*" stands for
// any run of characters and "?" for one, letter case ignored; in the order the file system lists
// them. A folder that does not exist gives no names; one that cannot be read raises
// PermissionDenied or PathFileAccess.
QStringList findFiles(const QString& pattern);

// Creates one folder. Raises FileAlreadyExists when something of that name exists,
// PathNotFound when the parent is missing, PermissionDenied when it may not be written.
void createFolder(const QString& path);

// Creates a new empty file, refusing to overwrite: raises FileAlreadyExists when anything of that
// name exists (hidden files included), PathNotFound, PermissionDenied or PathFileAccess.
void createTextFile(const QString& path);

// Creates a new file holding line (ANSI code page, CR LF), refusing to overwrite: the file
// appears whole or not at all, so nobody reads or writes a part of it. A symbolic link whose
// target is missing creates the target, as a write through the link would. Raises as
// createTextFile; a link whose target cannot be created raises with both names.
void createTextFileHolding(const QString& path, const QString& line);

// A file opened for sequential output; opening empties it. Lines are written in the ANSI code
// page, each followed by CR LF. Raises on failure to open or write.
class SequentialOutput {
public:
    explicit SequentialOutput(const QString& path);
    ~SequentialOutput();
    SequentialOutput(const SequentialOutput&) = delete;
    SequentialOutput& operator=(const SequentialOutput&) = delete;

    void printLine(const QString& text);
    void close();

private:
    int m_fd = -1;
};

} // namespace platform::files
