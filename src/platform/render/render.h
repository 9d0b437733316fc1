#pragma once
// Everything of the renderer in one include.
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/overlay.h"
#include "platform/render/particles.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "platform/window/window.h"
