import { fireEvent, render, screen } from "@testing-library/react";
import { vi } from "vitest";
import { ChoiceGroup, CountUp, ProgressBar, Switch } from ".";
import { countUpValue } from "./CountUp";

describe("ProgressBar", () => {
  it.each([
    [0, 0, "0%"],
    [1, 3, "33%"],
    [2, 3, "67%"],
    [6, 6, "100%"],
  ])("%d of %d fills %s", (done, total, width) => {
    const { container } = render(<ProgressBar done={done} total={total} label="Checking" />);
    const bar = screen.getByRole("progressbar", { name: "Checking" });
    expect(bar).toHaveAttribute("aria-valuenow", String(done));
    expect(bar).toHaveAttribute("aria-valuemax", String(total));
    expect((container.querySelector(".progress-fill") as HTMLElement).style.width).toBe(width);
  });
});

describe("CountUp", () => {
  it.each([
    [100, 0, 0],
    [100, 450, 88],
    [100, 900, 100],
    [100, 5000, 100],
    [0, 450, 0],
  ])("value %d after %d ms shows %d", (value, elapsed, shown) => {
    expect(countUpValue(value, elapsed, 900)).toBe(shown);
  });

  it("shows the final value at once when motion is off", () => {
    document.documentElement.setAttribute("data-motion", "off");
    const raf = vi.spyOn(window, "requestAnimationFrame");
    render(<CountUp value={42} render={(n) => `${n} GB`} />);
    expect(screen.getAllByText("42 GB")).toHaveLength(2);
    expect(raf).not.toHaveBeenCalled();
    document.documentElement.removeAttribute("data-motion");
    raf.mockRestore();
  });
});

describe("Switch and ChoiceGroup", () => {
  it("a switch reports the opposite of its state", () => {
    const onChange = vi.fn();
    render(<Switch on label="Sounds" onChange={onChange} />);
    const toggle = screen.getByRole("switch", { name: "Sounds" });
    expect(toggle).toHaveAttribute("aria-checked", "true");
    fireEvent.click(toggle);
    expect(onChange).toHaveBeenCalledWith(false);
  });

  it("a choice group checks the current value and reports a new one", () => {
    const onChange = vi.fn();
    render(
      <ChoiceGroup
        legend="Appearance"
        options={[
          { value: "system", label: "Same as Windows" },
          { value: "dark", label: "Dark" },
        ]}
        value="system"
        onChange={onChange}
      />,
    );
    expect(screen.getByRole("group", { name: "Appearance" })).toBeInTheDocument();
    expect(screen.getByRole("radio", { name: "Same as Windows" })).toBeChecked();
    fireEvent.click(screen.getByRole("radio", { name: "Dark" }));
    expect(onChange).toHaveBeenCalledWith("dark");
  });
});
