ardour { ["type"] = "dsp", name = "Vocal Strips Proof Player", description = "Plays the proof's input from transport position 0" }
-- Ardour's Lua API cannot import a file without its editor, so this plays the input on every
-- output channel while the transport rolls: raw float32 pieces PROOF_PIECES/pNNN of at most
-- 16384 samples each (Lua's real-time memory is too small for the whole file at once).
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
local count = 0
local samples
function dsp_init (rate)
  local pieces = 0
  while ARDOUR.LuaAPI.file_test (string.format ("PROOF_PIECES/p%03d", pieces), ARDOUR.LuaAPI.FileTest.Exists) do
    pieces = pieces + 1
  end
  self:shmem ():allocate (pieces * 16384)
  samples = self:shmem ():to_float (0):array ()
  for p = 0, pieces - 1 do
    local bytes = ARDOUR.LuaAPI.file_get_contents (string.format ("PROOF_PIECES/p%03d", p))
    local n = #bytes // 4
    for i = 1, n do samples[count + i] = string.unpack ("<f", bytes, 4 * (i - 1) + 1) end
    count = count + n
    bytes = nil
    collectgarbage ()
  end
end
function dsp_run (ins, outs, n_samples)
  local start = -1000000000
  if Session:transport_rolling () then start = Session:transport_sample () end
  for c = 1, #outs do
    local a = outs[c]:array ()
    for k = 1, n_samples do
      local i = start + k
      if i >= 1 and i <= count then a[k] = samples[i] else a[k] = 0 end
    end
  end
end
