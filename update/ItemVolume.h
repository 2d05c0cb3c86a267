#pragma once
// The item volume: the SQLite file RSSBASE.dbs in the data folder that holds
// every item database. It is mounted once at start-up and stays mounted; each
// store operation then opens its own connection to it, so the update worker
// and the user interface use it at the same time (WAL journal, busy wait).
#include <cstdint>
#include <string>

namespace vantrel {

class CSqliteDb;

// The file name of the volume in the data folder.
inline constexpr char16_t kVolumeFileName[] = u"RSSBASE.dbs";

// The volume's path: AppFolder() + "/" + kVolumeFileName.
std::u16string ItemVolumePath();

// The layout version this program writes. A volume of a newer layout is
// refused, never rewritten.
inline constexpr int kVolumeVersion = 6;

// Mounts the volume file at path, creating it when missing. A file that is
// not a volume (damaged, or some other file) is moved aside to
// "<path>.damaged-<YYYYmmdd-HHMMSS>" and a new empty volume is made in its
// place. Returns false, leaving the file untouched, when the volume is busy
// in another program, cannot be read or written for lack of rights, or was
// written by a newer version; also when no new volume can be made.
bool MountVolume(const std::u16string& path);

// Changes with every MountVolume: a connection made under another value
// belongs to a volume no longer mounted.
uint64_t VolumeMountCount();

// The path of the mounted volume; empty when none is mounted.
std::u16string MountedVolumePath();

// Opens a new connection to the mounted volume for one store operation, with
// the search tokenizer registered (every connection that writes or removes
// records touches the search index). False when no volume is mounted or it
// cannot be opened.
bool ConnectVolume(CSqliteDb& db);

// How long an operation waits for a lock held by another connection before it
// fails (5000 ms unless changed).
void SetVolumeBusyTimeout(int milliseconds);

// The memory of the connections opened after the call: mapBytes of the file
// mapped (1 GiB unless changed; 0 reads through the page cache only) and a
// page cache of cacheKiB each (SQLite's 2,000 KiB unless changed). The map
// shares the system's file cache between the window's many short
// connections, but every page it touches counts as the process's memory: a
// run that writes a whole volume once (vantrel-cli update) keeps its peak
// lower without it and with a small cache.
void SetVolumeMemory(int64_t mapBytes, int cacheKiB);

// The write-ahead log's size, in pages, at which a commit of the
// connections opened after the call copies it into the volume (SQLite's
// 1,000 unless changed). A run that writes a whole update in one go
// (vantrel-cli update) copies fewer times, each page of the volume's
// indexes once instead of once per thousand pages, with a larger bound.
void SetVolumeCheckpointPages(int pages);

}  // namespace vantrel
