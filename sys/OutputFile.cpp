/*
 * Makes room in the write buffer by flushing, and grows it only for larger requests.
 */
#include "sys/OutputFile.h"

#include "sys/Interruption.h"

namespace sys {

void OutputFile::makeRoom(std::size_t bytes) {
  flush();
  if (buffer_.size() < bytes) buffer_.resize(bytes);
}

}  // namespace sys
