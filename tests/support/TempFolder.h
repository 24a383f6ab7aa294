#pragma once
// Temporary folders and small file helpers for tests.
#include <string>

namespace testsupport {

// A new empty folder under the system temp folder; the caller removes it (or the test
// main removes the whole test HOME at exit).
std::string makeTempFolder(const std::string& prefix);
// The same on a memory file system ("/dev/shm") when there is one, else as makeTempFolder:
// for a test that makes and removes many thousands of files, which a disk's journal and
// discards would stretch to minutes. The caller removes it (it lies outside the test HOME).
std::string makeMemoryFolder(const std::string& prefix);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// A named pipe at the path (true when made): a test reading it with readFile blocks until a
// writer (another process) has opened, written and closed it, so it waits without polling.
bool makeFifo(const std::string& path);
// Lets every reader that waits to open the named pipe go on (a writer opens and closes it at
// once, so they then read its end); never waits itself. A test that found its program stuck
// on a pipe calls it so it can end.
void releasePipeReaders(const std::string& path);
// What a safe write of `path` leaves when its program is killed half-way: a file holding
// `bytes` at the temporary name platform::safeWriteFile itself picked for that write
// ("<path>.tallowfen-write-<six letters>.tmp"; the folder must exist). Answers the file's path.
std::string leaveKilledSafeWrite(const std::string& path, const std::string& bytes);
// What a program killed while it holds the platform::LockFile at `path` leaves: its lock file,
// which nobody holds any more (a child process takes the lock and is killed). True when the
// child took the lock and was killed holding it.
bool leaveKilledLock(const std::string& path);
// What an earlier version of the game killed while it held the lock at `path` left: a file
// holding the mark that version wrote of that very file ("Tallowfen made this lock file for
// itself: device <major>:<minor>, entry <number>", its birth time after it where the file
// system keeps one), with `device` in place of the file's own device numbers when given (as
// after the file system was mounted again). True when the file was written.
bool leaveEarlierVersionsLock(const std::string& path, const std::string& device = {});

// Puts the file systems' birth times back to known when it goes, however a test ends (for
// tests that make them unknown with platform::setBirthTimesUnknownForTests).
struct BirthTimesBack {
    BirthTimesBack() = default;
    ~BirthTimesBack();
    BirthTimesBack(const BirthTimesBack&) = delete;
    BirthTimesBack& operator=(const BirthTimesBack&) = delete;
};

} // namespace testsupport
