/*
 * Reads and sets the desktop's master volume on a 0–65535 scale. open tries the sound server first
 * and ALSA second, and keeps the first backend that answers. Every later call goes through that
 * backend; with none, reads give nothing and writes fail. The pulse backend runs its own libpulse
 * main loop only inside runUntil, within a time bound, and reconnects once when the server has
 * gone away. Both backends ignore the MixerControl they are passed and always act on their one
 * control.
 */
#include "platform/sound/systemmixer.h"

#include <alsa/asoundlib.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <functional>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// No answer from the sound server within these bounds counts as no answer at all: the window's
// start must not wait on a server that hangs. A refused connection answers within milliseconds.
constexpr auto kConnectBound = std::chrono::milliseconds(1500);
constexpr auto kRequestBound = std::chrono::milliseconds(1000);
// The sink name that always means the server's current default output.
constexpr const char *kDefaultSink = "@DEFAULT_SINK@";

quint32 clampToScale(double value)
{
    // Rounding comes before the clamp, and the clamp before the cast, so negative or oversized
    // values never reach the unsigned conversion: -3 gives 0 and 70000 gives 65535.
    return static_cast<quint32>(std::clamp(std::nearbyint(value), 0.0, 65535.0));  // halves to even
}

// libasound writes its complaints to stderr unless told otherwise; a missing sound card is no
// news to report.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

quint32 fromPulseVolume(quint32 pulse)
{
    // PA_VOLUME_NORM is 65536: 65536 becomes 65535, 32768 becomes 32767.5 and rounds to 32768, and
    // volumes above 100 % clamp to 65535.
    return clampToScale(pulse * 65535.0 / PA_VOLUME_NORM);
}

quint32 toPulseVolume(quint32 value)
{
    // Values above 65535 are capped first, so 65535 gives PA_VOLUME_NORM and nothing louder than
    // 100 % is ever asked for.
    return static_cast<quint32>(std::nearbyint(std::min<quint32>(value, 65535) * double(PA_VOLUME_NORM) / 65535.0));
}

// SystemMixer holds one implementation of this at most and forwards every call to it.
class SystemMixer::Backend {
public:
    virtual ~Backend() = default;
    virtual QString kind() const = 0;
    virtual std::optional<MixerControl> masterVolumeControl() = 0;
    virtual std::optional<quint32> readVolume(const MixerControl &control) = 0;
    virtual bool writeVolume(const MixerControl &control, quint32 value) = 0;
};

namespace {

// The sound server, through libpulse's own main loop, run only while a request waits for its answer.
class PulseBackend : public SystemMixer::Backend {
public:
    ~PulseBackend() override { disconnect(); }

    bool connect()
    {
        // Starts from scratch, so a dead or half-made earlier connection is freed before a new
        // loop is made.
        disconnect();
        m_loop = pa_mainloop_new();
        if (!m_loop)
            return false;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Tarvex");
        // Never start a server of our own: the desktop's is used, or none.
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            disconnect();
            return false;
        }
        // A failed state also ends the wait early; the state check after it tells a failure from
        // readiness.
        const bool ready = runUntil(kConnectBound, [this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!ready || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            disconnect();
            return false;
        }
        return true;
    }

    QString kind() const override { return QStringLiteral("pulse"); }

    std::optional<MixerControl> masterVolumeControl() override
    {
        if (!readSink())
            return std::nullopt;
        // Naming the default sink, rather than a fixed sink, follows a later change of the
        // server's default output without reopening.
        return MixerControl{QStringLiteral("pulse"), QString::fromLatin1(kDefaultSink)};
    }

    std::optional<quint32> readVolume(const MixerControl &) override
    {
        const auto sink = readSink();
        if (!sink)
            return std::nullopt;
        // pa_cvolume_max takes the loudest channel, so with an uneven balance the higher side is
        // reported.
        return fromPulseVolume(pa_cvolume_max(&*sink));
    }

    bool writeVolume(const MixerControl &, quint32 value) override
    {
        const auto sink = readSink();
        if (!sink)
            return false;
        pa_cvolume volume;
        // The sink is read first for its channel count. Every channel then gets the same level,
        // which levels out any balance between them.
        pa_cvolume_set(&volume, sink->channels, toPulseVolume(value));
        Request request;
        pa_operation *operation =
            pa_context_set_sink_volume_by_name(m_context, kDefaultSink, &volume, &Request::succeeded, &request);
        // Success needs both an answer in time and the server's own success flag.
        return wait(operation, request) && request.ok;
    }

private:
    struct Request {
        bool done = false;
        bool ok = false;
        // Callback for requests that only report success; `self` is the Request whose address was
        // handed to libpulse.
        static void succeeded(pa_context *, int success, void *self)
        {
            auto *request = static_cast<Request *>(self);
            request->ok = success != 0;
            request->done = true;
        }
    };
    struct SinkRequest : Request {
        pa_cvolume volume{};
        // Called once per listed sink and once more with eol set (negative on error). Only the end
        // marks done, so ok stays false when no sink of that name came.
        static void received(pa_context *, const pa_sink_info *info, int eol, void *self)
        {
            auto *request = static_cast<SinkRequest *>(self);
            if (eol != 0) {
                request->done = true;
                return;
            }
            if (info) {
                request->volume = info->volume;
                request->ok = true;
            }
        }
    };

    // The default sink's volume; reconnects once when the server has gone away since the last call.
    std::optional<pa_cvolume> readSink()
    {
        // A second pass happens only when the first found the server gone during the request; a
        // timeout with the server still connected gives up at once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
                if (!connect())
                    return std::nullopt;
            }
            SinkRequest request;
            pa_operation *operation =
                pa_context_get_sink_info_by_name(m_context, kDefaultSink, &SinkRequest::received, &request);
            if (wait(operation, request))
                return request.ok ? std::optional<pa_cvolume>(request.volume) : std::nullopt;
            if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
                return std::nullopt;  // the server is there and did not answer in time
        }
        return std::nullopt;
    }

    // Ends early when the context leaves READY. It then returns false unless the answer came
    // first. A null operation means the request was never sent.
    bool wait(pa_operation *operation, const Request &request)
    {
        if (!operation)
            return false;
        const bool answered = runUntil(kRequestBound, [&] {
            return request.done || pa_context_get_state(m_context) != PA_CONTEXT_READY;
        });
        if (!answered)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return answered && request.done;
    }

    bool runUntil(std::chrono::milliseconds bound, const std::function<bool()> &done)
    {
        const auto deadline = Clock::now() + bound;
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            // pa_mainloop_prepare takes its timeout in microseconds, so each pass waits at most
            // the time left and the bound holds even when no event arrives; any loop error ends
            // the wait with false.
            if (pa_mainloop_prepare(m_loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(m_loop) < 0
                || pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    void disconnect()
    {
        // The context is released before the loop it was made on.
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

// ALSA's "Master" playback control on the "default" device.
class AlsaBackend : public SystemMixer::Backend {
public:
    ~AlsaBackend() override
    {
        if (m_mixer)
            snd_mixer_close(m_mixer);
    }

    bool open()
    {
        // The handler is process-wide for libasound and is set on every open.
        snd_lib_error_set_handler(&quietAlsa);
        if (snd_mixer_open(&m_mixer, 0) < 0) {
            m_mixer = nullptr;
            return false;
        }
        // The simple-element layer must be registered before loading, or "Master" cannot be found.
        if (snd_mixer_attach(m_mixer, "default") < 0 || snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0
            || snd_mixer_load(m_mixer) < 0) {
            snd_mixer_close(m_mixer);
            m_mixer = nullptr;
            return false;
        }
        return true;
    }

    QString kind() const override { return QStringLiteral("alsa"); }

    std::optional<MixerControl> masterVolumeControl() override
    {
        if (!master())
            return std::nullopt;
        return MixerControl{QStringLiteral("default"), QStringLiteral("Master")};
    }

    std::optional<quint32> readVolume(const MixerControl &) override
    {
        snd_mixer_elem_t *elem = master();
        long min = 0, max = 0, value = 0;
        // Requiring max above min rules out a control without a range, which would divide by zero
        // below.
        if (!elem || snd_mixer_selem_get_playback_volume_range(elem, &min, &max) < 0 || max <= min
            || snd_mixer_selem_get_playback_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
            return std::nullopt;
        // Only the front-left channel is read. With a range of 0..87, a value of 87 gives 65535
        // and 0 gives 0.
        return clampToScale(double(value - min) * 65535.0 / double(max - min));
    }

    bool writeVolume(const MixerControl &, quint32 value) override
    {
        snd_mixer_elem_t *elem = master();
        long min = 0, max = 0;
        if (!elem || snd_mixer_selem_get_playback_volume_range(elem, &min, &max) < 0 || max <= min)
            return false;
        // With a range of 0..87, 32768 scales to about 43.5 and rounds to 44. All channels are set
        // to that one level.
        const long native = min + std::lround(std::nearbyint(std::min<quint32>(value, 65535) * double(max - min) / 65535.0));
        return snd_mixer_selem_set_playback_volume_all(elem, native) >= 0;
    }

private:
    snd_mixer_elem_t *master()
    {
        if (!m_mixer)
            return nullptr;
        snd_mixer_handle_events(m_mixer);  // another program may have moved it since
        snd_mixer_selem_id_t *id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, "Master");
        snd_mixer_elem_t *elem = snd_mixer_find_selem(m_mixer, id);
        // A "Master" that has no playback volume, such as a bare switch, counts as absent.
        return elem && snd_mixer_selem_has_playback_volume(elem) ? elem : nullptr;
    }

    snd_mixer_t *m_mixer = nullptr;
};

}  // namespace

SystemMixer::SystemMixer() = default;
SystemMixer::~SystemMixer() = default;

// Reopening replaces any earlier backend. When both fail, none is kept, so kind() is empty and
// every read and write fails.
bool SystemMixer::open()
{
    auto pulse = std::make_unique<PulseBackend>();
    if (pulse->connect()) {
        m_backend = std::move(pulse);
        return true;
    }
    auto alsa = std::make_unique<AlsaBackend>();
    if (alsa->open()) {
        m_backend = std::move(alsa);
        return true;
    }
    m_backend.reset();
    return false;
}

std::optional<MixerControl> SystemMixer::masterVolumeControl()
{
    return m_backend ? m_backend->masterVolumeControl() : std::nullopt;
}

std::optional<quint32> SystemMixer::readVolume(const MixerControl &control)
{
    return m_backend ? m_backend->readVolume(control) : std::nullopt;
}

bool SystemMixer::writeVolume(const MixerControl &control, quint32 value)
{
    return m_backend && m_backend->writeVolume(control, value);
}

QString SystemMixer::kind() const
{
    return m_backend ? m_backend->kind() : QString();
}

}  // namespace platform
