/*
 * Turns one stat call into a stamp that compares by value.
 */
#include "editor/file_stamp.h"

#include <sys/stat.h>

FileStamp stampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st {};
  // Any failure, not only a missing file, returns the default stamp.
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modifiedSeconds = st.st_mtim.tv_sec;
  stamp.modifiedNanoseconds = st.st_mtim.tv_nsec;
  return stamp;
}
