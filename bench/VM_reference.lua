-- The reference figures for bench_vm's BM_VmLoop and BM_VmFibCalls: the same loop and the same
-- recursive calls in lua5.4, timed with os.clock, best of several runs. Run: lua5.4 bench/VM_reference.lua
local function run(n) local s, i = 0, 0 while i < n do s = s + i*3 - (i % 7); i = i + 1 end return s end
local function fib(k) if k < 2 then return k end return fib(k - 1) + fib(k - 2) end

local function best(times, f)
  local b = math.huge
  for _ = 1, times do
    local t = os.clock(); f(); local d = os.clock() - t
    if d < b then b = d end
  end
  return b
end

assert(run(20000000) == 599999910000003)
assert(fib(25) == 75025)
local loop = best(5, function() run(20000000) end)
local calls = best(20, function() fib(25) end)
print(string.format("loop: %.3f s a run, %.1fM loop iterations/s", loop, 20 / loop))
print(string.format("fib(25): %.2f ms a run, %.1fM script calls/s", calls * 1000, 0.242785 / calls))
