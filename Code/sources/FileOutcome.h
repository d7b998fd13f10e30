// How a file of the list came out of its last batch; the list marks its rows with it.
#pragma once

// NotReached: the batch ended (by a stop) before the file's turn came.
enum class TFileOutcome { Done, Failed, Stopped, NotReached };
