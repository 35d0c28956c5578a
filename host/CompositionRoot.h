#pragma once

// The one place where the module's seams are set: the process-wide factories, makers and runtimes
// through which a lower area reaches an implementation that lives above it. A program composes the
// module once at start-up (the desktop host, zorv-tool) and resets it when it unloads; tests that
// need a fake in one seam may still set that seam themselves. docs/architecture.md lists every seam.

#include <memory>
#include <optional>
#include <string>

#include "modelsdk/Logging/VEXOLogger.h"

namespace Engine
{
class GlDevice;
class WebRequestTransport;
}

namespace Tavro
{

struct CompositionOptions
{
    /// Root of the content services: a folder, or an address ending in the content tree's root.
    std::string content;
    /// The transport the assets' requests are sent on; none: the engine's default transport, which
    /// the frame loop pumps. A program that pumps its own transport passes it (it must outlive the
    /// composition).
    Engine::WebRequestTransport* transport = nullptr;
    /// The request operator runs on a scene object of its own, driven by the frame loop; off: its
    /// owner steps it.
    bool requestOperatorOnFrameLoop = true;
    /// Assets keep their downloads in the process's data disk cache; off: nothing is cached.
    bool dataDiskCache = true;
    /// The launcher the host drives (with the host's answers connected); off: no launcher, for a
    /// program that loads products without the host.
    bool launcher = true;
    /// The level the launcher's experiences log at; none keeps the launch settings' default
    /// (`Error`: the warnings that say why a load failed are dropped).
    std::optional<VEXO::ModelSDK::VEXOLogger::LogCategory> experienceLogLevel;
    /// The render pipeline draws on the GL backend when a GL device can be made (EGL surfaceless;
    /// llvmpipe without a GPU); off, or without a device: on a recording backend that keeps counts
    /// only (batch runs, tools that bring their own backend).
    bool glRendering = false;
};

class CompositionRoot
{
public:
    /// Sets every seam for this build and serves the content services from `options.content`.
    /// Returns the content root address in use. Composing again replaces the earlier composition.
    static std::string Compose(const CompositionOptions& options);
    /// Puts every seam back to the default it has before any composition (tests, unload).
    static void Reset();
    /// The GL device the composition draws with; null when it draws on the recording backend.
    static std::shared_ptr<Engine::GlDevice> GlDevice();
};

}  // namespace Tavro
