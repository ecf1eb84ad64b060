ardour { ["type"] = "dsp", name = "Proof Signal", category = "Utility", license = "MIT",
         author = "Vocal Strips tests", description = "A deterministic voice-like stereo signal, a function of the transport position; silence while the transport stands" }

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

local rate = 48000

function dsp_init (r) rate = r end

-- Hash of a frame and a channel, in [-0.5, 0.5).
local function noise (f, c)
	local h = (f * 1664525 + 1013904223 + c * 22695477) % 4294967296
	h = h ~ (h >> 13)
	h = (h * 2654435761) % 4294967296
	h = h ~ (h >> 16)
	return (h >> 8) / 16777216.0 - 0.5
end

function dsp_run (ins, outs, n_samples)
	local pos = Session:transport_rolling () and Session:transport_sample () or -n_samples
	for c = 1, 2 do
		local out = outs[c]:array ()
		for i = 1, n_samples do
			local f = pos + i - 1
			local t = f / rate
			local syllable = math.floor (t / 0.25)
			local level = (syllable % 4 == 3) and 0.0 or (0.1 + 0.1 * (syllable % 3))
			local pitch = 140 + 30 * (syllable % 5)
			local voice = math.sin (2 * math.pi * pitch * t + c) + 0.5 * math.sin (4 * math.pi * pitch * t) + 0.25 * math.sin (6 * math.pi * pitch * t)
			local sibilant = (syllable % 3 == 1) and 0.3 or 0.003
			if f < 0 or t > 6 then out[i] = 0 else out[i] = level * voice + sibilant * noise (f, c) end
		end
	end
end
