#include "server/lib/WalGatherVfs.h"

#include <sqlite3.h>

#include <new>
#include <vector>

namespace bws {
namespace {

constexpr int kWalHeader = 32;
constexpr int kFrameHeader = 24;
// A transaction larger than this goes out in pieces of at most this size: the default file
// system writes no more than 128 KiB in one call (it expects a page at most).
constexpr std::size_t kMaxHeld = 64 * 1024;

// The default file system, found once (looking it up takes SQLite's global lock).
sqlite3_vfs* gBase = nullptr;
sqlite3_vfs* Base() { return gBase; }

// The log's file. Writes that follow each other are held, in order, until the commit frame
// is written or the file is asked anything else; then they go out as one write.
struct GatherFile {
  sqlite3_file base;
  sqlite3_file* real;  // the default file system's file, in the memory after this one
  std::vector<char>* held;
  sqlite3_int64 heldAt;
  // The commit frame's header went out; its page is written at once, too.
  bool commitOpen;
};

GatherFile* Self(sqlite3_file* f) { return reinterpret_cast<GatherFile*>(f); }
const sqlite3_io_methods* Real(GatherFile* g) { return g->real->pMethods; }

int Flush(GatherFile* g) {
  if (g->held->empty()) return SQLITE_OK;
  const int rc = Real(g)->xWrite(g->real, g->held->data(), static_cast<int>(g->held->size()), g->heldAt);
  g->held->clear();
  return rc;
}

// A frame header's "database size after commit" field: not zero only on a commit frame.
bool IsCommitHeader(const void* data, int amount, sqlite3_int64 offset) {
  if (amount != kFrameHeader || offset < kWalHeader) return false;
  const auto* b = static_cast<const unsigned char*>(data);
  return (b[4] | b[5] | b[6] | b[7]) != 0;
}

int Close(sqlite3_file* f) {
  GatherFile* g = Self(f);
  int rc = Flush(g);
  const int closed = Real(g)->xClose(g->real);
  delete g->held;
  g->held = nullptr;
  return rc != SQLITE_OK ? rc : closed;
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  GatherFile* g = Self(f);
  if (g->commitOpen) {
    // The commit frame's page, or whatever comes after a rewritten commit header.
    g->commitOpen = false;
    if (int rc = Flush(g); rc != SQLITE_OK) return rc;
    return Real(g)->xWrite(g->real, data, amount, offset);
  }
  if (static_cast<std::size_t>(amount) > kMaxHeld) {
    // Nothing SQLite writes to the log is this large; held back it could not be.
    if (int rc = Flush(g); rc != SQLITE_OK) return rc;
    return Real(g)->xWrite(g->real, data, amount, offset);
  }
  const bool follows = !g->held->empty() && offset == g->heldAt + static_cast<sqlite3_int64>(g->held->size());
  if (!follows || g->held->size() + static_cast<std::size_t>(amount) > kMaxHeld) {
    if (int rc = Flush(g); rc != SQLITE_OK) return rc;
    g->heldAt = offset;
  }
  const auto* bytes = static_cast<const char*>(data);
  g->held->insert(g->held->end(), bytes, bytes + amount);
  // SQLite publishes a commit's frames to other connections as soon as the commit frame is
  // written, so nothing of it may wait here past that point. The header goes out with
  // everything before it (it may be the last write of a commit that rewrote its headers),
  // and the page after it goes out directly.
  if (IsCommitHeader(data, amount, offset)) {
    g->commitOpen = true;
    return Flush(g);
  }
  return SQLITE_OK;
}

int Read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
  GatherFile* g = Self(f);
  if (int rc = Flush(g); rc != SQLITE_OK) return rc;
  return Real(g)->xRead(g->real, out, amount, offset);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  GatherFile* g = Self(f);
  if (int rc = Flush(g); rc != SQLITE_OK) return rc;
  return Real(g)->xTruncate(g->real, size);
}

int Sync(sqlite3_file* f, int flags) {
  GatherFile* g = Self(f);
  if (int rc = Flush(g); rc != SQLITE_OK) return rc;
  return Real(g)->xSync(g->real, flags);
}

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  GatherFile* g = Self(f);
  if (int rc = Flush(g); rc != SQLITE_OK) return rc;
  return Real(g)->xFileSize(g->real, size);
}

int Lock(sqlite3_file* f, int level) { return Real(Self(f))->xLock(Self(f)->real, level); }
int Unlock(sqlite3_file* f, int level) { return Real(Self(f))->xUnlock(Self(f)->real, level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(Self(f))->xCheckReservedLock(Self(f)->real, out);
}

int FileControl(sqlite3_file* f, int op, void* arg) {
  GatherFile* g = Self(f);
  if (int rc = Flush(g); rc != SQLITE_OK) return rc;
  return Real(g)->xFileControl(g->real, op, arg);
}

int SectorSize(sqlite3_file* f) { return Real(Self(f))->xSectorSize(Self(f)->real); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(Self(f))->xDeviceCharacteristics(Self(f)->real); }

int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(Self(f))->xShmMap(Self(f)->real, region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(Self(f))->xShmLock(Self(f)->real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(Self(f))->xShmBarrier(Self(f)->real); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(Self(f))->xShmUnmap(Self(f)->real, deleteFlag); }

int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  GatherFile* g = Self(f);
  *out = nullptr;
  if (int rc = Flush(g); rc != SQLITE_OK) return rc;
  return Real(g)->xFetch(g->real, offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Real(Self(f))->xUnfetch(Self(f)->real, offset, page);
}

const sqlite3_io_methods kMethods = {
    3,        Close,       Read,   Write,    Truncate,          Sync,       FileSize,
    Lock,     Unlock,      CheckReservedLock, FileControl,      SectorSize, DeviceCharacteristics,
    ShmMap,   ShmLock,     ShmBarrier,        ShmUnmap,         Fetch,      Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  sqlite3_vfs* base = Base();
  if (!(flags & SQLITE_OPEN_WAL)) return base->xOpen(base, name, f, flags, outFlags);
  GatherFile* g = Self(f);
  g->base.pMethods = nullptr;
  g->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(GatherFile));
  g->held = nullptr;
  g->heldAt = 0;
  g->commitOpen = false;
  int rc = base->xOpen(base, name, g->real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  g->held = new (std::nothrow) std::vector<char>;
  if (!g->held) {
    g->real->pMethods->xClose(g->real);
    return SQLITE_NOMEM;
  }
  g->held->reserve(kMaxHeld);  // never grows past it, so holding a write never allocates
  // Every method is passed on, so the real file must have them all.
  if (g->real->pMethods->iVersion < 3) {
    Close(f);
    return SQLITE_CANTOPEN;
  }
  g->base.pMethods = &kMethods;
  return SQLITE_OK;
}

// The rest of the file system is the default one's, called with its own handle (its
// methods find their state through it).
int Delete(sqlite3_vfs*, const char* name, int syncDir) { return Base()->xDelete(Base(), name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return Base()->xAccess(Base(), name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return Base()->xFullPathname(Base(), name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return Base()->xDlOpen(Base(), name); }
void DlError(sqlite3_vfs*, int n, char* out) { Base()->xDlError(Base(), n, out); }
void (*DlSym(sqlite3_vfs*, void* lib, const char* sym))(void) { return Base()->xDlSym(Base(), lib, sym); }
void DlClose(sqlite3_vfs*, void* lib) { Base()->xDlClose(Base(), lib); }
int Randomness(sqlite3_vfs*, int n, char* out) { return Base()->xRandomness(Base(), n, out); }
int Sleep(sqlite3_vfs*, int us) { return Base()->xSleep(Base(), us); }
int CurrentTime(sqlite3_vfs*, double* out) { return Base()->xCurrentTime(Base(), out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return Base()->xGetLastError(Base(), n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return Base()->xCurrentTimeInt64(Base(), out); }

sqlite3_vfs* Make() {
  sqlite3_initialize();
  gBase = sqlite3_vfs_find(nullptr);
  sqlite3_vfs* base = gBase;
  static sqlite3_vfs vfs{};
  vfs.iVersion = 2;
  vfs.szOsFile = static_cast<int>(sizeof(GatherFile)) + base->szOsFile;
  vfs.mxPathname = base->mxPathname;
  vfs.zName = "bw-wal-gather";
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xDlOpen = DlOpen;
  vfs.xDlError = DlError;
  vfs.xDlSym = DlSym;
  vfs.xDlClose = DlClose;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = GetLastError;
  vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  sqlite3_vfs_register(&vfs, 0);
  return &vfs;
}

}  // namespace

const char* WalGatherVfsName() {
  static const sqlite3_vfs* vfs = Make();
  return vfs->zName;
}

}  // namespace bws
