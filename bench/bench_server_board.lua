-- wrk: world and country board reads, alternating.
local bodies = {"table=useBrindlewick&limit=30", "table=useBrindlewick&limit=30&country=VN"}
local paths = {"/GetScoreKx.php", "/GetScoreCountryKx.php"}
local n = 0
request = function()
  n = n + 1
  local i = n % 2 + 1
  return wrk.format("POST", paths[i], {["Content-Type"] = "application/x-www-form-urlencoded"}, bodies[i])
end
