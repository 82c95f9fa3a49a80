// Single instance: a lock in the user's runtime directory (XDG_RUNTIME_DIR,
// else /tmp/tessivon-<uid>).
#pragma once

// 1 when this process is the only running instance (it now holds the lock and
// listens for later starts); 0 when another instance runs, which has then been
// asked to restore itself and come to the front (it receives PMSG_RAISE).
int PlatClaimSingleInstance(const char* name);
// Drops the lock (at exit).
void PlatReleaseSingleInstance();
