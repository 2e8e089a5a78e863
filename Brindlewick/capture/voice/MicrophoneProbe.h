#pragma once

// Whether this machine has a microphone, as GStreamer's device monitor lists
// the audio sources. Looking opens no device, so the sound system has
// nothing to complain about on the terminal.
class MicrophoneProbe {
public:
    enum class Finding {
        present, // a source that is not the sound system's monitor of an output
        absent, // the device providers list no such source
        unknown, // no device provider lists audio sources: GStreamer cannot tell
    };

    // Looks at the first call (about a tenth of a second) and again at each
    // later one until a microphone is found, which is then kept; says in the
    // log when there is none, once until one turns up. Main thread.
    static Finding finding();

    // One look now, uncached and unlogged.
    static Finding look();
};
