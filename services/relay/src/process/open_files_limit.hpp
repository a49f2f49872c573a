// The process's limit on open descriptors.
#pragma once

namespace relay {

// Raises the soft limit on open files to the hard limit, so that the usual soft default is not
// the relay's ceiling on connections. Returns false when the limit could not be read or set;
// the relay then serves within the limit it has.
bool raise_open_files_limit();

}  // namespace relay
