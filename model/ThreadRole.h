#pragma once

// Which thread is calling, answered without a lock on the audio thread.
//
// The framework's answer to "is this the message thread?" takes the message manager's
// mutex on every call, and the parameter listeners, the macros and the synth's row choice
// ask it for every change, also on the audio thread while the host automates. Here a
// thread that runs audio blocks says so once per block (noteAudioThread); from then on its
// own thread-local record answers, with no lock and no allocation. Every other thread
// still asks the framework: the message thread may move (a plug-in's message thread is
// handed to the host's event loop while an editor is open), and only the framework knows
// where it is now. It asks the lock-free question first ("the message thread, or holding
// its lock?"), whose "no" is final, so a thread that is neither (a host's audio thread
// automating before its first block) never takes the message manager's mutex.
//
// An audio thread learns whether it is the message thread at its first block (an offline
// render may run blocks on the message thread). Only the thread last confirmed as the
// message thread can be it, so any other thread learns "no" by comparing ids, without
// asking the framework. The synth asks once when it is built on the message thread.

namespace tessel::ThreadRole
{
// Audio thread, at the start of every block: this thread runs audio blocks.
void noteAudioThread() noexcept;

// Any thread, lock-free: whether the calling thread has run audio blocks.
bool runsAudio() noexcept;

// Any thread: whether the calling thread is the framework's message thread. Lock-free on a
// thread that has noted itself as an audio thread.
bool isMessageThread() noexcept;

// Any thread: whether the calling thread is the message thread and one that this module
// started itself: a plug-in's own message loop, which the framework's wrapper runs while no
// host's loop drives it (a host knows nothing of that thread). Lock-free on an audio thread.
bool isOwnMessageThread() noexcept;
}
