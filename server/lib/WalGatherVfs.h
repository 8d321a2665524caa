#pragma once
// An SQLite file system that writes a transaction's log frames to the write-ahead log with
// one system call instead of two a frame. SQLite writes a frame's header and its page in
// separate calls; here they wait in memory until the commit frame is complete, or anything
// else is asked of the file, and then go out together in order. The file's contents are
// exactly those SQLite would have written, so any other program reads the database as
// usual; nothing is reported written before it is in the kernel's hands at the commit.
namespace bws {

// The name to open connections with (sqlite3_open_v2's last argument); registers the file
// system on the first call. Every file but the log is the default file system's own.
const char* WalGatherVfsName();

}  // namespace bws
