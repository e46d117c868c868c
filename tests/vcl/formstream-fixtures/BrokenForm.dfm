object BrokenForm1: TBrokenForm
  object Widget1: TTestWidget
    Count = 3
    Font.Style = [fsBold, fsBlink]
  end
end
