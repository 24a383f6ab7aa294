#pragma once
// Where an archive is unpacked before it counts: a fresh private folder that receives every
// entry and is moved into place only when all of them were written. Every step works on
// open folder handles and never follows a link: a link already in the target folder can
// neither redirect a write nor be written through, and a discarded staging folder leaves
// nothing behind. One object per extraction, used by one thread.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/SafeWrite.h"

namespace platform {

class StagingFolder {
public:
    StagingFolder() = default;
    ~StagingFolder(); // discards whatever was not committed
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Opens the target's parent folder (which must exist) and makes the staging folder: beside
    // the target when the target does not exist yet, inside it when it does. A target that
    // is a link or not a folder is refused.
    bool begin(const std::string& target, std::string* error = nullptr);
    // Checks what already exists under the target along `relative` ("/"-separated, without
    // empty, "." or ".." components): no link, no file where a folder is needed, and no
    // folder where the file `relative` goes (or a file where the folder goes).
    bool checkTarget(const std::string& relative, bool isFolder, std::string* error = nullptr) const;
    // Makes the folder (with its parents) inside the staging folder.
    bool makeFolder(const std::string& relative, std::string* error = nullptr);
    // Writes the file inside the staging folder (parents made); the writer returns false to
    // give up. The file is not synced here: `commit` syncs everything staged at once. A file,
    // folder or write refused for lack of room (ENOSPC, EDQUOT) says "the disk is full" and
    // sets `diskFull`.
    bool writeFile(const std::string& relative, const std::function<bool(FileWriter&)>& writer,
        std::string* error = nullptr);
    // A write, file or folder of this staging folder was refused because the disk is full.
    bool diskFull() const { return diskFull_; }
    // Syncs everything staged (one sync of its file system), then moves it into place: the
    // staging folder becomes the target, or its entries join the existing target (files
    // replace files, folders merge).
    bool commit(std::string* error = nullptr);
    // Removes the staging folder with everything in it (also after a failed commit).
    void discard();

private:
    int parentFd_ = -1;       // the target's parent folder
    int targetFd_ = -1;       // the existing target folder, or -1
    int stagingFd_ = -1;      // the staging folder
    int stagingHomeFd_ = -1;  // the folder holding the staging folder (parent or target)
    std::string targetName_;
    std::string stagingName_;
    bool committed_ = false;
    bool diskFull_ = false;

    void closeAll();
};

// Test hook: the staging folders' file writes fail with the system error `errorNumber`
// (ENOSPC: as a full disk would) once `afterBytes` bytes were written in this process since
// the hook was set; 0 stops it. Tests run as root, where file modes cannot make a write fail.
void setStagingWriteFailureForTests(int errorNumber, uint64_t afterBytes);

} // namespace platform
