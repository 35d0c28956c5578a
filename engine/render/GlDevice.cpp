/*
 * Builds a windowless OpenGL 4.3 core context through EGL and tracks which backend last set its
 * state. Create brings up one display shared by the whole process, then makes, binds and checks a
 * context before a GlDevice takes ownership of it. A failure at any step ends in a null pointer
 * and a text for the caller. Each device destroys its own context but leaves the display alone.
 * MakeCurrent has to come before GL calls whenever another context may have been bound on the
 * thread.
 */
#include "engine/render/GlDevice.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace Engine
{

namespace
{
/// The surfaceless display is initialised once per process and never terminated: terminating it
/// would take every other device's context with it.
struct DisplayState
{
    std::once_flag once;
    EGLDisplay display = EGL_NO_DISPLAY;
    // Kept so that later calls to Create can report the same reason without trying the display
    // again.
    std::string failure;
};
DisplayState& Display()
{
    static DisplayState state;
    return state;
}

// Matches whole names in a space-separated list; a null list holds nothing. Looking for
// EGL_KHR_image in "EGL_KHR_image_base EGL_KHR_image" rejects the first hit, because an underscore
// follows it, and accepts the second, which ends the string.
bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
    {
        return false;
    }
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
        {
            return true;
        }
    }
    return false;
}

// eglGetError reports on the latest EGL call of this thread and resets the error, so any EGL call
// made in between replaces the code shown here.
std::string EglError(const char* what)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " (EGL error 0x%04X)", static_cast<unsigned>(eglGetError()));
    return std::string(what) + buffer;
}

// Each early return leaves state.display at EGL_NO_DISPLAY, which is what Create tests, and puts
// the cause in state.failure.
void InitDisplay(DisplayState& state)
{
    // Client extensions are asked for without a display, since they tell which platforms a display
    // can be made for.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr)
    {
        state.failure = EglError("EGL gives no client extensions (no EGL driver?)");
        return;
    }
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        state.failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless missing; install libegl-mesa0)";
        return;
    }
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        state.failure = EglError("eglGetPlatformDisplayEXT(surfaceless) gave no display");
        return;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE)
    {
        state.failure = EglError("eglInitialize failed on the surfaceless display (no Mesa driver? install libgl1-mesa-dri)");
        return;
    }
    // Stored only after eglInitialize succeeded, so a display found here is ready for use.
    state.display = display;
}
}  // namespace

struct GlDevice::Impl
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::string renderer;
    std::string version;
    const void* stateOwner = nullptr;  // the backend whose GL state the context holds
};

GlDevice::GlDevice(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

// A context that is still current is only marked for deletion, so it is unbound first to let the
// destroy take effect at once.
GlDevice::~GlDevice()
{
    if (_impl && _impl->context != EGL_NO_CONTEXT)
    {
        if (eglGetCurrentContext() == _impl->context)
        {
            eglMakeCurrent(_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(_impl->display, _impl->context);
    }
}

std::shared_ptr<GlDevice> GlDevice::Create(std::string* reason)
{
    auto fail = [&](std::string why) -> std::shared_ptr<GlDevice>
    {
        if (reason != nullptr)
        {
            *reason = std::move(why);
        }
        return nullptr;
    };
    DisplayState& state = Display();
    // Concurrent first callers wait here until one of them has finished. A failed attempt counts
    // as done too, so it is not repeated in this process.
    std::call_once(state.once, [&] { InitDisplay(state); });
    if (state.display == EGL_NO_DISPLAY)
    {
        return fail(state.failure);
    }
    EGLDisplay display = state.display;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context"))
    {
        return fail("the EGL display cannot make a context current without a surface (EGL_KHR_surfaceless_context)");
    }
    // The bound API is per thread and starts as OpenGL ES; without this call eglCreateContext
    // would not make a desktop GL context.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
    {
        return fail(EglError("eglBindAPI(EGL_OPENGL_API) failed"));
    }
    EGLConfig config = nullptr;
    // EGL_SURFACE_TYPE defaults to windows, so 0 is given to accept configs that support no
    // surface at all.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLint configs = 0;
    // With this extension a null config is valid for eglCreateContext. Otherwise one must be
    // chosen, and the count is checked as well because eglChooseConfig succeeds even when nothing
    // matches.
    if (!HasExtension(extensions, "EGL_KHR_no_config_context"))
    {
        if (eglChooseConfig(display, configAttributes, &config, 1, &configs) != EGL_TRUE || configs < 1)
        {
            return fail(EglError("no EGL config renders OpenGL"));
        }
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        return fail(EglError("no OpenGL 4.3 core context"));
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        eglDestroyContext(display, context);
        return fail(EglError("eglMakeCurrent without a surface failed"));
    }
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->context = context;
    // glGetString needs the current context bound above, and it may return null, from which a
    // std::string must not be built.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    impl->renderer = renderer != nullptr ? renderer : "";
    impl->version = version != nullptr ? version : "";
    // epoxy encodes the version as ten times major plus minor, so 4.3 is 43 and 4.6 is 46. Impl
    // has no destructor of its own, so the context is released by hand on this path.
    if (epoxy_gl_version() < 43)
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        return fail("the context is OpenGL " + impl->version + ", not 4.3");
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<GlDevice>(new GlDevice(std::move(impl)));
}

const std::string& GlDevice::renderer() const
{
    return _impl->renderer;
}

const std::string& GlDevice::version() const
{
    return _impl->version;
}

void GlDevice::MakeCurrent()
{
    if (eglGetCurrentContext() != _impl->context)
    {
        eglMakeCurrent(_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, _impl->context);
    }
}

// Owners are compared by address and never dereferenced. If A, A, B, A call in turn, the results
// are true, false, true, true.
bool GlDevice::TakeState(const void* owner)
{
    const bool taken = _impl->stateOwner != owner;
    _impl->stateOwner = owner;
    return taken;
}

// Clears the mark only if this owner still holds it, so another backend's claim survives. Without
// this, a new backend allocated at the same address would be told that its state is already set.
void GlDevice::ReleaseState(const void* owner)
{
    if (_impl->stateOwner == owner)
    {
        _impl->stateOwner = nullptr;
    }
}

}  // namespace Engine
