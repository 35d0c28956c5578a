#pragma once

namespace Engine
{

/// Plugs the scene layer into the frame loop (`PlayerLoop`), in this order within a frame:
///   EarlyUpdate      input sampling (injected input becomes this frame's state)
///   FixedUpdate      FixedUpdate hooks and fixed-step routines, fixed tweens
///   Update           pending scene loads and resource requests, then Start of new components and
///                    the Update hooks (order 100), frame routines (200), normal tweens (300)
///   Animation        animator evaluation
///   LateUpdate       LateUpdate hooks (0), late tweens (100)
///   DestroyPhase     deferred destroys
///   Layout           canvas scalers, root canvases and marked layout rebuilds
///   PostLateUpdate   routines waiting for the end of the frame (0), then the sound mix (100,
///                    `AudioSystem::MixFrame`, about 100 ms ahead of the output)
/// Application focus and pause changes reach the components' hooks. Call once at start-up, and
/// again after `PlayerLoop::Reset` (which drops every system).
void InstallSceneSystems();
void UninstallSceneSystems();

}  // namespace Engine
